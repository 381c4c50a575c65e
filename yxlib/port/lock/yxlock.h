/* Advisory locks on what the kit shares with other programs: virtual card
 * images and serial lines.
 *
 * An image is locked with flock(2), shared to read and exclusive to write,
 * so two writers (a runner with --card and a card command, say) never work
 * on one image at once, while any number of readers may. A serial line is
 * locked with flock on its open descriptor and, where /var/lock exists and
 * can be written, with the UUCP lock file /var/lock/LCK..NAME that other
 * serial programs honour as well (the owner's pid in ten characters and a
 * newline; a file left by a process that has died is taken over).
 *
 * None of the calls waits: a lock held elsewhere is refused at once, with a
 * text that names the file and, where the system tells, the program holding
 * it. An flock is advisory but holds for root too: every program of the kit
 * asks for it before it touches an image or a line. A lock ends when its
 * descriptor is closed; the UUCP file when yxlock_line_release is called or
 * its process ends.
 */
#ifndef YXLOCK_H
#define YXLOCK_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Room enough for any refusal text. */
#define YXLOCK_WHY_SIZE 512

/* Locks the open file `fd` (exclusive when `exclusive`, shared otherwise).
   0 on success; -1 with errno EBUSY when another open file holds a
   conflicting lock ("PATH is in use by PROGRAM (pid N)" in `why`), or with
   the system's errno when flock itself fails. `why` may be null. */
int yxlock_file(int fd, int exclusive, const char* path, char* why, size_t why_size);

/* Locks the serial line `device` opened as `fd`: an exclusive flock, then
   the UUCP lock file. 0 on success; -1 with errno EBUSY and the holder in
   `why` when the line is in use. */
int yxlock_line(int fd, const char* device, char* why, size_t why_size);
/* Removes this process's UUCP lock file of `device` (the flock ends with
   the descriptor). Safe to call when nothing is held. `device` is resolved
   again: a symbolic link that now points elsewhere names another file, so
   a program that may see that uses the two calls below. */
void yxlock_line_release(const char* device);

/* yxlock_line, and the path of the UUCP lock file it took in `taken` (""
   when it took none; `taken` may be null). 0 on success, -1 as
   yxlock_line. */
int yxlock_line_as(int fd, const char* device, char* taken, size_t taken_size, char* why, size_t why_size);
/* Removes the UUCP lock file `lock_path` (as yxlock_line_as gave it) when
   this process holds it; "" or null does nothing. */
void yxlock_uucp_release(const char* lock_path);

/* The UUCP lock file's path for `device` ("/var/lock/LCK..ttyS0";
   "/dev/pts/3" gives "LCK..pts_3"), in `out`; 0, or -1 when it does not
   fit. Tests point the folder elsewhere with YXLOCK_DIR. */
int yxlock_uucp_path(const char* device, char* out, size_t out_size);

#ifdef __cplusplus
}
#endif

#endif
