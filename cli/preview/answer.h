// One HTTP answer of the preview: status, fields and a body that answers of
// the same picture share, and whatever must live until it has been written.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace prismdrifter {

struct Answer {
  int status = 200;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> fields;
  std::shared_ptr<const std::string> body;
  // Released once the answer is written or given up: a picture's place
  // among those on their way.
  std::shared_ptr<void> hold;
};

Answer TextAnswer(int status, std::string contentType, std::string body);

// {"error": "prismdrifter: MESSAGE", "param": PARAM}, the form the page shows
// beside a control. Bytes that are not UTF-8 (a refused value quoted in the
// message) become U+FFFD, so every error still is valid JSON.
Answer ErrorAnswer(int status, const std::string& message, const std::string& param = "");

// The status line and fields, through the blank line; Content-Length from
// the body, and Connection: close when the connection ends after it.
std::string AnswerHead(const Answer& answer, bool keepAlive);

}  // namespace prismdrifter
