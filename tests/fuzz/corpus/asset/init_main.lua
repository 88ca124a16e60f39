camera = 0
function init()
  AR.loadMarker("m.png")
end
function main()
  local i = AR.bindFigure(0, 0)
end
