-- The demo scene: a 640 x 480 window over a 640 x 480 camera picture.
windowed = true
resolution = {640, 480}
screenX = 640
screenY = 480
