<?php
// Target of the paging benchmark: a 20,000-element array held at a break.
$big = [];
for ($i = 0; $i < 20000; $i++) {
    $big["key $i"] = "value number $i";
}
xdebug_break();
echo count($big), "\n";
