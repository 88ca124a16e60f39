resolution = {1e300, -1e300}
screenX = 0/0
screenY = 2147483648
