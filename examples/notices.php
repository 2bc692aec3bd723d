<?php
// What the engine says unasked: a warning, an xdebug_notify() value and an
// exception, among the script's own output.

function checkout(array $cart, int $limit): int
{
    $total = 0;
    foreach ($cart as $item => $price) {
        echo "$item: $price\n";
        $total += $price;
    }
    if ($total > $limit) {
        throw new RuntimeException("total $total is over $limit", 42);
    }
    return $total;
}

$cart = ['tea' => 4, 'kettle' => 99];
echo "Checking out\n";
$owner = $cart['owner'];
xdebug_notify(['items' => count($cart), 'note' => 'start']);
echo checkout($cart, 100), "\n";
