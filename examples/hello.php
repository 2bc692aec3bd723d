<?php
// A small script to step through under a debugger.

function greet(string $name, int $times): string
{
    $line = "Hello, $name!";
    return str_repeat($line . "\n", $times);
}

$friends = ['Ana', 'Björn', 'Zoë'];
$total = 0;
foreach ($friends as $i => $friend) {
    $total += strlen($friend);
}
$message = greet($friends[1], 2);
echo $message;
echo "Letters in all names: $total\n";
