#pragma once
// Cross-origin requests: which pages may call the emulator, and the CORS
// fields their answers and preflights get. Pages of other origins are
// refused before anything runs.
#include <httplib.h>

#include <string>
#include <vector>

namespace kg {

// Origins whose pages may call the emulator: the app's own
// (kellenglanz://app), loopback pages (http or https on 127.0.0.0/8,
// localhost or [::1], any port) and the given extra ones, exactly.
bool originAllowed(const std::string& origin, const std::vector<std::string>& extra);

// Sets the CORS fields of an allowed origin; false for a refused one.
// Requests without Origin (not from a browser page) need none.
bool applyCors(const httplib::Request& req, httplib::Response& res, const std::vector<std::string>& extra);

// The answer to a preflight (OPTIONS) of an allowed origin: the methods and
// fields it may send, for a day.
void answerPreflight(httplib::Response& res);

// The CORS field lines ("Name: value\r\n") of a refusal the server writes
// itself: for an allowed origin the ones applyCors sets, else none.
std::string corsFieldLines(const std::string& origin, const std::vector<std::string>& extra);

}  // namespace kg
