// A search's last word on a job's answer before the answer's first file
// reaches the host: the engine has read every index by then, and what it
// read can still be withheld. Implemented by the search, asked by the
// status handler on the search's thread, once per job.
#ifndef IDXLIB_SEARCH_FIRST_REPORT_CHECK_H_
#define IDXLIB_SEARCH_FIRST_REPORT_CHECK_H_

namespace idxlib {

class FirstReportCheck {
 public:
  // True when the job's answer may go to the host; false stops the job
  // before any of its files is reported.
  virtual bool AnswerHolds() = 0;

 protected:
  ~FirstReportCheck() = default;
};

}  // namespace idxlib

#endif  // IDXLIB_SEARCH_FIRST_REPORT_CHECK_H_
