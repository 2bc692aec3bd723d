<?php
// Shown in the second view while the main script runs.

function shout(string $word): string
{
    $loud = strtoupper($word);
    return $loud . '!';
}
