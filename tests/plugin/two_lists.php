<?php
// Two lists of the same shape: the engine's answers for them have the same
// size and layout, so a tree that kept pointing into the first answer after
// it was released would show the words of the second.
$one = ['apple', 'lemon'];
$two = ['melon', 'grape'];
echo "ready\n";
echo "done\n";
