// Shared by both map pages: requests to the local web server (relative to the page, so they carry its key),
// the address search, whose answer goes to the program through "postaddress" as records
// "name;;longitude;;latitude;;accuracy;;", the search text first with the best result's position, and the
// notice over the map when its tiles cannot be fetched.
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

var tileNoticeText = "The map could not be loaded: its tiles did not arrive. Please check your internet connection.";

// Over a map whose tiles fail (no connection, the tile server down) the page says why instead of staying
// grey; the notice goes when a tile arrives again.
function watchTiles(layer) {
  layer.on("tileerror", function () { showMapNotice(tileNoticeText); });
  layer.on("tileload", function () { showMapNotice(""); });
  return layer;
}

// Shows the text in the notice over the map; an empty text hides it.
function showMapNotice(text) {
  var notice = document.getElementById("map-notice");
  if (!notice) {
    if (!text) return;
    notice = document.createElement("div");
    notice.id = "map-notice";
    notice.setAttribute("role", "alert");
    notice.style.cssText = "position:absolute;left:50%;top:40%;transform:translate(-50%,-50%);z-index:1000;" +
      "max-width:80%;padding:12px 16px;background:#fff;color:#333;border:1px solid #999;border-radius:4px;" +
      "font:14px Verdana,sans-serif;text-align:center;box-shadow:0 1px 4px rgba(0,0,0,0.3);pointer-events:none";
    document.body.appendChild(notice);
  }
  notice.textContent = text;
  notice.style.display = text ? "block" : "none";
}
