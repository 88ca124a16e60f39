-- The demo scene. Two markers lie flat on a table 160 units apart; a creature stands on each, a
-- crate stands between them on both. The left creature walks over to the right one; when they touch,
-- a "boing" plays, the right one jumps and the left one walks back. Music loops, a tick sounds
-- every second (the crate turns a little with it), and a light circles above the table.

-- The bundled clip stands in for a camera. To use a webcam, name it as `tessivo -listcameras`
-- prints it (the card name its V4L2 driver reports), for example:
--   camera = "HD Pro Webcam C920"
camera = "clip:clip/frame_%04d.png@30"

-- Table layout (table units; x to the right, y away from the viewer, z down into the table, so a
-- figure's height runs along -z).
local MARKER_SIDE = 80
local MARKER_CENTRE_X = {-80, 80}
local WALKER_START_X = -80
local JUMPER_X = 80
local CRATE_Y = 75

-- Timing (seconds) and speeds.
local REST_TIME = 1.0     -- the walker stands idle this long before it sets off
local WALK_SPEED = 40     -- table units a second
local TURN_BACK_X = 60    -- the walker turns back here, past the point where it meets the jumper
local JUMP_TIME = 1.0     -- length of the "Jump" animation set
local LIGHT_HEIGHT = 300
local LIGHT_RADIUS = 200
local LIGHT_SPEED = 0.8   -- radians a second

-- Sound slots.
local MUSIC_SLOT = 0
local BOING_SLOT = 1
local TICK_SLOT = 2

local markers = {}
local walker, jumper, crate
local walkerX = WALKER_START_X
local walkerState = "rest" -- "rest", "out" (towards the jumper), "back"
local touchedOnThisWalk = false -- the collision sound plays once a walk out
local stateTime = 0
local jumpTime = -1        -- time since the jumper's jump started; -1 while it is not jumping
local clock = 0
local ticks = 0

-- Stands a figure modelled Y up on the table at (x, y), facing the given turn about the table's
-- up axis (0: towards the viewer, 90: along +x).
local function stand(figure, x, y, facing)
  AR.move(figure, x, y, 0)
  AR.rotateX(figure, -90)
  AR.rotateZ(figure, facing)
end

local function newCreature(name, x, facing)
  local figure = AR.newFigure(name)
  AR.loadModel(figure, "figure.x")
  stand(figure, x, 0, facing)
  AR.setAnimation(figure, "Idle")
  return figure
end

local function cross(ax, ay, az, bx, by, bz)
  return ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx
end

function init()
  AR.stretchRect("title.bmp", 160, 180, 320, 120)

  -- Both markers carry the table's coordinates, so each alone and both together (a board of two
  -- markers in the table's plane) give its pose.
  for i, file in ipairs({"marker_a.png", "marker_b.png"}) do
    local marker = AR.loadMarker(file)
    if marker then
      local h = MARKER_SIDE / 2
      local cx = MARKER_CENTRE_X[i]
      AR.setMarkerVertex(marker, 0, cx - h, h, 0)  -- top-left of the picture
      AR.setMarkerVertex(marker, 1, cx - h, -h, 0) -- bottom-left
      AR.setMarkerVertex(marker, 2, cx + h, -h, 0) -- bottom-right
      AR.setMarkerVertex(marker, 3, cx + h, h, 0)  -- top-right
    end
    markers[i] = marker
  end
  walker = newCreature("walker", WALKER_START_X, 90)
  jumper = newCreature("jumper", JUMPER_X, -90)
  crate = AR.newFigure("crate")
  AR.loadModel(crate, "crate.x")
  stand(crate, 0, CRATE_Y, 0)

  AR.setRenderMethod(1)
  AR.loopSound(MUSIC_SLOT, "music.wav")
  AR.setInterval("onTick", 1000)
end

-- Called every second of frame time.
function onTick()
  ticks = ticks + 1
  AR.playSound(TICK_SLOT, "tick.wav")
  AR.rotateZ(crate, 15)
end

local function stepWalker(dt)
  if walkerState == "rest" then
    if stateTime >= REST_TIME then
      walkerState, stateTime = "out", 0
      touchedOnThisWalk = false
      AR.setAnimation(walker, "Walk")
    end
  elseif walkerState == "out" then
    walkerX = walkerX + WALK_SPEED * dt
    AR.move(walker, WALK_SPEED * dt, 0, 0)
    if walkerX >= TURN_BACK_X then
      AR.rotateZ(walker, 180)
      walkerState, stateTime = "back", 0
    end
  elseif walkerState == "back" then
    local step = math.min(WALK_SPEED * dt, walkerX - WALKER_START_X)
    walkerX = walkerX - step
    AR.move(walker, -step, 0, 0)
    if walkerX <= WALKER_START_X then
      AR.rotateZ(walker, 180)
      AR.setAnimation(walker, "Idle")
      walkerState, stateTime = "rest", 0
    end
  end
end

local function stepJumper(dt)
  if jumpTime >= 0 then
    jumpTime = jumpTime + dt
    if jumpTime >= JUMP_TIME then
      jumpTime = -1
      AR.setAnimation(jumper, "Idle")
    end
  end
end

-- The light circles above the table's centre and looks at it.
local function moveLight()
  local ox, oy, oz = AR.getOrigin(crate)
  local ux, uy, uz = AR.getUpVector(crate)
  local fx, fy, fz = AR.getFrontVector(crate)
  local sx, sy, sz = cross(ux, uy, uz, fx, fy, fz)
  local c, s = math.cos(clock * LIGHT_SPEED), math.sin(clock * LIGHT_SPEED)
  AR.setLightPosition(ox + ux * LIGHT_HEIGHT + (c * sx + s * fx) * LIGHT_RADIUS,
                      oy + uy * LIGHT_HEIGHT + (c * sy + s * fy) * LIGHT_RADIUS,
                      oz + uz * LIGHT_HEIGHT + (c * sz + s * fz) * LIGHT_RADIUS)
  AR.setLightDirection(ox, oy, oz)
end

function main()
  local dt = elapsedTime or 0
  clock = clock + dt
  stateTime = stateTime + dt

  -- Moves and animation first: a figure shows them from its next accepted bind on.
  stepWalker(dt)
  stepJumper(dt)
  AR.animate(walker, dt)
  AR.animate(jumper, dt)

  local walkerError = AR.bindFigure(walker, markers[1])
  local jumperError = AR.bindFigure(jumper, markers[2])
  local crateError = AR.bindFigure(crate, markers[1], markers[2])

  if walkerState == "out" and not touchedOnThisWalk and walkerError >= 0 and jumperError >= 0
      and AR.checkCollision(walker, "Root", jumper, "Root") then
    touchedOnThisWalk = true
    AR.playSound(BOING_SLOT, "boing.wav")
    AR.playAnimation(jumper, "Jump")
    jumpTime = 0
  end

  if crateError >= 0 then
    moveLight()
  end
  AR.stretchRect("logo.bmp", 536, 8, 96, 48)
end
