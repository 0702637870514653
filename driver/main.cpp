/*
 * Hands the command line to the driver and returns its result as the exit status.
 */
#include "driver/driver.h"

int main(int argc, char** argv) { return qbx::driver::run(argc, argv); }
