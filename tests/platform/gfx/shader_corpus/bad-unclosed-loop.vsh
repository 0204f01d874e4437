vs_2_0
dcl_position v0
rep i0
mov oPos, v0
