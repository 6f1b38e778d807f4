// A pass-through effect with a pre table, built the way PaneDrop is: the input read and
// written through the library, tinted towards a hashed pre table by Tint.
vec4 fxPre( vec2 uv )
{
	vec3 h = hash32( floor( uv * vec2( 40.0, 3.0 ) ) );
	return vec4( h, fbm3( vec3( uv * 4.0, time ) ) );
}

void main()
{
	vec2 uv = i_uv / maxUV;
	vec4 src = srcPM( uv );
	vec3 col = vol3D( srcRGB( uv ), uv, Volume_3D );
	col = mix( col, preCell( uv ).rgb, Tint );
	fragColor = safePM( outPM( col, src.a * maskAt( uv ) ) );
}
