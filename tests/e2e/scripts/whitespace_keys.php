<?php
$a = ["t\tb" => 1, "t b" => 2, "n\nl" => 3];
$done = true;
echo count($a), "\n";
