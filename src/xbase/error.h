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
        file_(std::move(file)),
        problem_(std::move(problem)) {}
  const std::string& file() const { return file_; }
  const std::string& problem() const { return problem_; }

 protected:
  XbaseError(std::string file, std::string problem, const std::string& message)
      : std::runtime_error(message), file_(std::move(file)), problem_(std::move(problem)) {}

 private:
  std::string file_;
  std::string problem_;
};

// A table whose header, field descriptors, record length and file size disagree ("labels.vxw
// is damaged: the header says 2056 bytes but its field descriptors end at byte 2088"). Such a
// table is never written: guessing which of them is right and rewriting the file by that guess
// is how a damaged header destroys every record.
class TableDamaged : public XbaseError {
 public:
  TableDamaged(std::string file, std::string problem)
      : XbaseError(file, problem, file + " is damaged: " + problem) {}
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
