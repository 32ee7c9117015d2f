/*
 * Maps the errno of a failed write to an F report number: space and size limits to disk_full,
 * refused access to write_access_denied.
 */
#include "recio/run/write_failure.hpp"

#include "recio/run/runtime_error.hpp"
#include "system/calls.hpp" // the errno values its calls give

#include <cerrno>

namespace recio {

int write_failure_number(int error) {
  switch (error) {
  case ENOSPC:
  case EDQUOT:
  case EFBIG:
    return error_number::disk_full;
  case EACCES:
  case EPERM:
  case EBADF:
  case EROFS:
    return error_number::write_access_denied;
  default:
    return error_number::write_failed;
  }
}

} // namespace recio
