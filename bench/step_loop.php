<?php
// Target of the step_over round-trip benchmark: a long loop of plain
// statements, so that every step_over stops at the next line and thousands
// of steps never reach the end.
$a = 0;
$b = 1;
for ($i = 0; $i < 1000000; $i++) {
    $a = $a + $i;
    $b = $b ^ $a;
    $c = $a - $b;
}
echo "done $a $b\n";
