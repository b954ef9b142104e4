-- wrk: POST /api/documents.info for one document, with the bearer token from the environment.
wrk.method = "POST"
wrk.path = "/api/documents.info"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("DEVSERVER_TOKEN")
wrk.body = '{"id":"' .. os.getenv("DEVSERVER_DOCUMENT") .. '"}'
