<?php
// One request's worth of work around a single break.
$items = range(1, 20);
$sum = array_sum($items);
xdebug_break();
echo "done $sum\n";
