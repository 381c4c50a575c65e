# The card engine's FAT volume runs the workbench build of the file system.
target_link_libraries(yxtools PUBLIC yxstorage_wb)
