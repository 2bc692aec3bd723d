<?php
// A loop to watch through a logpoint: its ten turns run without a stop.

$total = 0;
for ($i = 0; $i < 10; $i++) {
    $square = $i * $i;
    $total += $square;
}
echo "The first ten squares add up to $total\n";
