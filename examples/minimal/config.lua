-- The minimal scene: a 640 x 480 window.
windowed = true
resolution = {640, 480}
