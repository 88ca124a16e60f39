windowed = false
resolution = {800, 600}
screenX = 1024
screenY = 768
script = "ar.dat"
assetKeySuffix = "abc"
