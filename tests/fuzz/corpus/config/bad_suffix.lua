assetKeySuffix = "ab\0"
script = "a\0b"
