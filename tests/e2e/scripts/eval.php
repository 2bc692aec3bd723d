<?php
$x = 5;
eval('$y = $x * 2;
$z = "ünïcode $y";');
echo $z, "\n";
