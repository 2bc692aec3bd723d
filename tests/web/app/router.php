<?php
// The front controller of a small web app, as PHP's built-in server runs
// it: every request comes here and is routed by its path.
session_start();
$path = parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH);
switch ($path) {
    case '/visit':
        $_SESSION['visits'] = ($_SESSION['visits'] ?? 0) + 1;
        $visits = $_SESSION['visits'];
        echo "visits: $visits\n";
        break;
    case '/signup':
        if ($_SERVER['REQUEST_METHOD'] !== 'POST') {
            http_response_code(405);
            break;
        }
        $name = trim($_POST['name'] ?? '');
        $_SESSION['user'] = $name;
        echo "welcome, $name\n";
        break;
    default:
        http_response_code(404);
        echo "no page $path\n";
}
