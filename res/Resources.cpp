// vx_res is a library of resources only; CMake wants one source file of its own for it.
