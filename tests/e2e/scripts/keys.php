<?php
$a = ["q\"u\0té" => "v\0é\"", "plain" => 1, "ключ" => ["x\0y" => 2]];
$b = "Grüße";
$done = true;
echo count($a), "\n";
