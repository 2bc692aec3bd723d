<?php
class Cart {
    public static $instances = 0;
    public $items;
    public function __construct() { self::$instances++; $this->items = range(1, 42); }
}
$cart = new Cart();
$long = str_repeat("0123456789", 120);
$keys = ["a\"b" => "quote", "c\\d" => "backslash", "plain" => 1];
$n = 1;
echo "first line\n";
$stop = $n;
echo "after $n\n";
$done = true;
