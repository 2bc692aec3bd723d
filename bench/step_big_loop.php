<?php
// Target of the felt-step benchmark: with an argument, 20,000 elements held
// in the local context; then a loop of plain statements, each on a line of
// its own, so that every step moves the current line.
$big = [];
for ($i = 0; $i < ($argc > 1 ? 20000 : 0); $i++) {
    $big["key $i"] = "value number $i";
}
$a = 0;
$b = 1;
$i = 0;
xdebug_break();
while (true) {
    $a = $a + $i;
    $b = $b ^ $a;
    $c = $a - $b;
    $i = $i + 1;
}
