<?php
$x = 1;
sleep(120);
echo "woke up\n";
