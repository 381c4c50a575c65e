# The card engine runs the device block layer (workbench build) over the
# flash emulation of virtual card images.
target_link_libraries(yxtools PUBLIC yxmedia_low_wb)
