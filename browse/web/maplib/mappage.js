// Shared by both map pages: requests to the local web server (relative to the page, so they carry its key)
// and the address search, whose answer goes to the program through "postaddress" as records
// "name;;longitude;;latitude;;accuracy;;", the search text first with the best result's position.
function request(route, body) {
  return fetch(route, { method: body === undefined ? "GET" : "POST", body: body, cache: "no-store" })
    .catch(function () {});
}

function searchAddress(text, onFound) {
  fetch(mapConfig.geocoder + encodeURIComponent(text), { cache: "no-store" })
    .then(function (reply) { return reply.json(); })
    .then(function (results) {
      if (!results.length) return;
      var record = function (name, r) {
        return name + ";;" + Number(r.lon).toFixed(6) + ";;" + Number(r.lat).toFixed(6) + ";;" +
               Math.round((Number(r.importance) || 0) * 10) + ";;";
      };
      var body = record(text, results[0]);
      results.forEach(function (r) { body += record(r.display_name, r); });
      request("postaddress", body);
      if (onFound) onFound(results[0]);
    })
    .catch(function () {});
  return 1;
}
