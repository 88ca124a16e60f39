-- The minimal scene: a bundled clip stands in for the camera; nothing else is drawn.
camera = "clip:clip/%04d.png@25"

function init()
end

function main()
end
