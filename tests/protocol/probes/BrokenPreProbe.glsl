// Compiles as the main program but not as the pre program.
vec4 fxPre( vec2 uv )
{
#ifdef FX_PRE
	return vec4( undeclaredValue );
#else
	return vec4( uv, 0.0, 1.0 );
#endif
}

void main()
{
	fragColor = texture( inputTexture, i_uv );
}
