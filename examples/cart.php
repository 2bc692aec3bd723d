<?php
// A cart with more in it than a debugger asks for at once: 42 prices and a
// note of 1,200 bytes. The receipt is printed as the script goes.

$prices = range(10, 420, 10);
$note = str_repeat("Thank you for shopping. ", 50);
$count = 3;
echo "Receipt for Zoë – " . count($prices) . " items\n";
$count = $count + 1;
echo "Total: " . array_sum($prices) . " €\n";
echo "Count: $count\n";
