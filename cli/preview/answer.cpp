/*
 * Builds the preview's HTTP answers and the text of their heads. Errors go through the same
 * construction as any other text answer, with JSON as the body. AnswerHead leaves the body out, so
 * its shared bytes can be written separately without being copied into the head.
 */
#include "preview/answer.h"

#include <nlohmann/json.hpp>

namespace prismdrifter {
namespace {

const char* StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Unknown";
  }
}

}  // namespace

Answer TextAnswer(int status, std::string contentType, std::string body) {
  Answer answer;
  answer.status = status;
  answer.contentType = std::move(contentType);
  answer.body = std::make_shared<const std::string>(std::move(body));
  return answer;
}

Answer ErrorAnswer(int status, const std::string& message, const std::string& param) {
  const nlohmann::json body{{"error", "prismdrifter: " + message}, {"param", param}};
  // The error handler is passed because the library's default one throws on bytes that are not
  // UTF-8, and the client would lose the error text.
  return TextAnswer(status, "application/json",
                    body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string AnswerHead(const Answer& answer, bool keepAlive) {
  std::string head =
      "HTTP/1.1 " + std::to_string(answer.status) + " " + StatusText(answer.status) + "\r\n";
  if (!answer.contentType.empty()) head += "Content-Type: " + answer.contentType + "\r\n";
  // A missing body is stated as length 0, so on a connection kept open the client knows that the
  // next answer follows directly.
  head += "Content-Length: " + std::to_string(answer.body ? answer.body->size() : 0) + "\r\n";
  for (const auto& [name, value] : answer.fields) head += name + ": " + value + "\r\n";
  if (!keepAlive) head += "Connection: close\r\n";
  head += "\r\n";
  return head;
}

}  // namespace prismdrifter
