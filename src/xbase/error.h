// Errors of the table engine. Every failure names the file and the problem, so that a message
// box or vxtool can show it as it stands ("labels.vxw: record count 120 does not fit the file
// size 2048").
#pragma once

#include <stdexcept>
#include <string>

namespace vx::xbase {

class XbaseError : public std::runtime_error {
 public:
  XbaseError(std::string file, std::string problem)
      : std::runtime_error(file.empty() ? problem : file + ": " + problem),
        file_(std::move(file)), problem_(std::move(problem)) {}
  const std::string& file() const { return file_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  std::string problem_;
};

// A change refused because a candidate (unique) tag already holds the new key.
class KeyViolation : public XbaseError {
 public:
  KeyViolation(std::string file, std::string tag, std::string problem)
      : XbaseError(std::move(file), std::move(problem)), tag_(std::move(tag)) {}
  const std::string& tag() const { return tag_; }

 private:
  std::string tag_;
};

// An expression that does not compile: unknown field or function, bad syntax, type mismatch.
class ExprError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vx::xbase
