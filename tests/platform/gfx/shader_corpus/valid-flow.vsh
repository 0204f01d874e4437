vs_2_x
dcl_position v0
defi i0, 3, 0, 1, 0
mov r0, c0
loop aL, i0
add r0, r0, c[aL + 10]
breakc_gt r0.x, c1.x
endloop
setp_lt p0, r0, c2
(!p0.y) mov r0.y, c3.y
mov oPos, v0
mov oD0, r0
