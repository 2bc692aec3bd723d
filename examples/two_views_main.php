<?php
// Runs in the primary view; its function is in the file of the second view.
require __DIR__ . '/two_views_lib.php';

$names = ['Ana', 'Zoë'];
$count = count($names);
echo shout($names[0]) . "\n";
echo "done $count\n";
