-- wrk script: requests the paths listed in a file, one per line, in turn,
-- each thread starting at a place of its own.
--   wrk -s bench/request-mix.lua URL -- PATHS-FILE
local paths = {}
local next = 1

function init(args)
    for line in io.lines(args[1]) do
        paths[#paths + 1] = line
    end
    next = math.random(#paths)
end

function request()
    local path = paths[next]
    next = next % #paths + 1
    return wrk.format("GET", path)
end
