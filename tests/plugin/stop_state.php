<?php
define('GREETING', 'hello');
const LIMIT = 10;

function twice($n) {
    $r = $n * 2;
    return $r;
}

$v = twice(21);
$sum = 0;
for ($i = 0; $i < LIMIT; $i++) {
    $sum += $i;
}
echo "sum $sum\n";
