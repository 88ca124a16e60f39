windowed = 0
resolution = {1.9, -0.5, 7}
screenX = "12"
script = 42
