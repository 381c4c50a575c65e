// Host port of the console's serial port: port 0 connects to a device or a
// pseudo-terminal named on the runner's command line (--uart PATH).
#pragma once

// Opens PATH as the serial port; false (message on stderr) when it cannot.
bool yxhost_uart_attach(const char* path);
// Closes the port; the console then sees a port with nothing attached.
void yxhost_uart_detach();
// Paces the port at `baud` bits per second (10 bits a byte) on the wall
// clock; 0 for as fast as the host moves the bytes.
void yxhost_uart_pace(int baud);
