<?php
function greet($name) {
    $text = "héllo";
    $a = ["my key" => "spaced välue", "other" => 2];
    $n = 42;
    return $text . " " . $name;
}
$g = "global välue";
$out = greet("wörld");
echo $out, "\n";
