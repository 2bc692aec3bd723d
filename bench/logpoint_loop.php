<?php
// Target of the logpoint benchmark: a loop whose one line (8) runs as many
// times as the first argument says.
$n = (int)($argv[1] ?? 1000);
$sum = 0;
for ($i = 0; $i < $n; $i++) {
    // The logpoint's line.
    $sum += $i;
}
echo "sum $sum\n";
