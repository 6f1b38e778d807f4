// One direction of the mask blurs: the horizontal pass (passIndex 0) blurs the mask (r)
// into g (sigma 2 texels) and b (sigma 12, three-texel stride); the vertical pass blurs g
// and b further. r and a pass through unfiltered, as they are.
uniform sampler2D src;
uniform vec2 dir;
uniform float passIndex;

void main()
{
	bool hor = passIndex < 0.5;
	vec4 centre = texelFetch( src, ivec2( gl_FragCoord.xy ), 0 );

	float small = 0.0, smallWeights = 0.0;
	for( int i = -4; i <= 4; i++ )
	{
		float w = exp( -float( i * i ) / 8.0 );
		vec4 s = texture( src, uv + dir * float( i ) );
		small += w * ( hor ? s.r : s.g );
		smallWeights += w;
	}

	float large = 0.0, largeWeights = 0.0;
	for( int i = -7; i <= 7; i++ )
	{
		float w = exp( -float( i * i ) / 32.0 );
		vec4 s = texture( src, uv + dir * float( i ) * 3.0 );
		large += w * ( hor ? s.r : s.b );
		largeWeights += w;
	}
	fragColor = vec4( centre.r, small / smallWeights, large / largeWeights, centre.a );
}
