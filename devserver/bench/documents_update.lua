-- wrk: POST /api/documents.update with a different text every time, so each call really
-- writes (rewrite, revision, SQLite commit).
local counter = 0
local headers = {
  ["Content-Type"] = "application/json",
  ["Authorization"] = "Bearer " .. os.getenv("DEVSERVER_TOKEN"),
}
local id = os.getenv("DEVSERVER_DOCUMENT")

request = function()
  counter = counter + 1
  local body = '{"id":"' .. id .. '","text":"## Current\\n- [ ] task ' .. counter .. '\\n\\n## Recent completed\\n"}'
  return wrk.format("POST", "/api/documents.update", headers, body)
end
