<?php
// 20,000 elements: more than one answer of the engine should hold.
$big = range(0, 19999);
$step = 1;
$big[150] = -1;
$big[19999] = -2;
$step = 2;
