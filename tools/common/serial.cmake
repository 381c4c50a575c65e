# The serial link runs a reader thread; the virtual card operations of the
# card utility run the workbench build of the file API; lines are locked
# with the kit's advisory lock helper.
find_package(Threads REQUIRED)
target_link_libraries(yxtools PUBLIC Threads::Threads yxstorage_wb yxlock)
